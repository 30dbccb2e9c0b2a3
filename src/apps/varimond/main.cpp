// Until the workbench window exists, the program says what the suite will be.
#include <cstdio>

int main() {
  std::puts(
      "Varimond - composes articles from template and element libraries and writes them\n"
      "           to folders, files, Access databases and site groups.\n"
      "Rexolo   - regular-expression workbench with live preview and batch processing.\n"
      "Mutacod  - converts the encoding and the script of many files at once.\n"
      "\n"
      "The windows are not built yet: this build holds the core libraries and their tests.");
  return 0;
}
