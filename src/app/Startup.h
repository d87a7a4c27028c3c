// The program's start-up: splash screen, application title, the long-lived windows in their
// fixed order, then the event loop until the switchboard is closed.
#pragma once

// Runs the program; returns its exit code.  The application object must exist.
int RunKova();
