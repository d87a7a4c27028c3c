/*
 * Defines the references and flag declared in Globals.h; each starts empty or false.
 */
#include "app/Globals.h"

TAppForm1* AppForm1 = nullptr;
TDocumentForm* DocumentForm = nullptr;
QDialog* AboutBox = nullptr;
QWidget* ReportStatus = nullptr;
QDialog* CalendarForm = nullptr;
QDialog* FloatErrorForm = nullptr;

bool AppFormActivated = false;
