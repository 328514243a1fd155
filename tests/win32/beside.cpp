// A DLL put beside the Windows tests by the build, as something downloaded beside the program
// would lie beside it: the program must never load it by its name alone.
extern "C" __declspec(dllexport) int KestrumBeside() {
  return 1;
}
