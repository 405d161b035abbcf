// The one application object of Quireview.exe.
#include "QuireviewApp.h"

CQuireviewApp theApp;
