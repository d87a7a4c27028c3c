// The program-wide references to the long-lived windows.  Start-up fills each one once, in the
// order the windows are created, and they stay valid until the program ends.  A reference that is
// still empty means its window does not exist (yet).
#pragma once

#include "views/ViewOpen.h"  // DllForm1 and FormView, the views' own references

class QDialog;
class QWidget;
class TAppForm1;
class TDocumentForm;

extern TAppForm1* AppForm1;        // the switchboard, the main window
extern TDocumentForm* DocumentForm;  // documentation viewer (not modal)
extern QDialog* AboutBox;
extern QWidget* ReportStatus;      // printing status window (not modal)
extern QDialog* CalendarForm;
extern QDialog* FloatErrorForm;

// Cleared when the program starts, set by the switchboard's first activation.
extern bool AppFormActivated;
