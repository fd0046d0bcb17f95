// Process entry of ovrixctl.exe: a console program; the command line is taken
// from GetCommandLineW, as ovrixcfg.exe takes it.
#include "ctl/ctl_run.h"

int wmain();  // the entry point of a console program built with -municode

int wmain() { return RunControl(); }
