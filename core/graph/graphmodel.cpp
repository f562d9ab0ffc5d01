/*
 * Loads logs into the GraphModel's bins and remembers the path each was loaded from.
 */
#include "graphmodel.h"

bool GraphModel::Load(const std::filesystem::path& path, const LoadRequest& request,
                      std::string& error, const LoadProgress& progress) {
  // Set before loading, so LogPath names the file even when the load fails.
  logPath = path;
  return LoadLog(path, request, data, error, std::size_t{1} << 20, progress);
}

void GraphModel::Clear() { data.Clear(); }
