// The Windows program's entry: everything, the window included, is in the
// one executable.
extern "C" int DelvarineMain(int argc, char** argv);

int main(int argc, char** argv) { return DelvarineMain(argc, argv); }
