#include "app/Globals.h"

TAppForm1* AppForm1 = nullptr;
QWidget* DocumentForm = nullptr;
QDialog* AboutBox = nullptr;
QWidget* ReportStatus = nullptr;
QDialog* CalendarForm = nullptr;
QDialog* FloatErrorForm = nullptr;

bool AppFormActivated = false;
