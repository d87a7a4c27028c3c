// Opening a fund table in one of the two views.  Each routine names the view's table after
// `path`, opens it and shows the view modally; it returns "" once the view has been closed again,
// or, when the view could not be shown, "The table could not be viewed:  " followed by the
// reason.  It never raises an error itself.
//
// Until the views exist, the routines only open the table (read-only) to prove it can be viewed,
// and return.
#pragma once

#include <QString>

QString OpenInTableView(const QString& path);
QString OpenInFormView(const QString& path);
