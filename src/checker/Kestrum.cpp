// Kestrum: shows the MD5 check code of a file.
#include "UnitMain.h"

int main() {
  Application->Initialize();
  Application->CreateForm(FrmKestrum);
  Application->Run();
  return 0;
}
