// text files: filled by the file handlers
#include "unit1.h"

void TForm1::Button3Click() {}

void TForm1::Button4Click() {}

void TForm1::LoadSourceFile() {}
