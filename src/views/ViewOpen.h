// Opening a fund table in one of the two views.  Each routine creates the view's window if its
// reference is still empty, names the view's table after `path`, opens it and shows the view
// modally; it returns "" once the view has been closed again, or, when the view could not be
// shown, "The table could not be viewed:  " followed by the reason ("Unknown error" for an error
// that carries no message).  It never raises an error itself, and undoes nothing on failure.
#pragma once

#include <QString>

class TDllForm1;
class TFormView;

// The program-wide references to the two views; start-up fills them.
extern TDllForm1* DllForm1;  // Table View
extern TFormView* FormView;  // Form View

QString OpenInTableView(const QString& path);
QString OpenInFormView(const QString& path);
