/*
 * A fixed-size grey dialog that shows one month in a calendar grid, with a month panel and a year
 * panel (each with its own spin button) above it and a panel with the selected date below. The
 * spin buttons step the grid by month or by year, and the grid's Changed signal runs
 * Calendar1Change, which writes the grid's date into the three panels. Each show calls
 * FormActivate, which resets the grid to Today() and refreshes the panels. OK only accepts the
 * dialog; no value is handed back.
 */
#include "util/Calform.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "dataset/format.h"
#include "dataset/regional.h"
#include "platform/CalendarGrid.h"
#include "platform/SpinButton.h"
#include "platform/WindowPlace.h"

using kova::platform::CalendarGrid;
using kova::platform::SpinButton;

namespace {

QFont arial(int pixels, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A panel showing one value: lowered bevel, maroon bold Arial, the text centred.
QLabel* panel(QWidget* parent, const char* name, const QRect& place) {
  auto* p = new QLabel(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setGeometry(place);
  p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p->setAlignment(Qt::AlignCenter);
  p->setFont(arial(13, true));
  QPalette colours = p->palette();
  colours.setColor(QPalette::WindowText, QColor(128, 0, 0));
  p->setPalette(colours);
  return p;
}

}  // namespace

TCalendarForm::TCalendarForm(QWidget* parent)
    // No system menu and no minimise or maximise boxes: a caption only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("CalendarForm"));
  setWindowTitle(QStringLiteral("KOVA:  Calendar"));
  // The window is 435 by 317 pixels with its frame: a 4-pixel border and a 23-pixel caption.
  setFixedSize(427, 290);
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(grey);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(24, 18, 379, 255);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

  Panel1 = panel(this, "Panel1", QRect(38, 30, 141, 41));
  SpinButton1 = new SpinButton(this);
  SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
  // Each spin button starts one pixel inside its panel's right edge (38 + 141 = 179 against 178;
  // 226 + 141 = 367 against 366), so the two touch with no gap.
  SpinButton1->setGeometry(178, 30, 20, 39);
  Panel2 = panel(this, "Panel2", QRect(226, 30, 141, 41));
  SpinButton2 = new SpinButton(this);
  SpinButton2->setObjectName(QStringLiteral("SpinButton2"));
  SpinButton2->setGeometry(366, 30, 20, 39);

  Calendar1 = new CalendarGrid(this);
  Calendar1->setObjectName(QStringLiteral("Calendar1"));
  Calendar1->setGeometry(54, 92, 317, 120);
  Calendar1->setFont(arial(13, true));
  QPalette black = Calendar1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Calendar1->setPalette(black);
  // The grid's first column is Sunday.
  Calendar1->SetStartOfWeek(Qt::Sunday);

  Panel3 = panel(this, "Panel3", QRect(54, 234, 99, 27));

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(300, 234, 75, 25);
  BitBtn1->setFont(arial(13, false));
  BitBtn1->setToolTip(QStringLiteral("Close Calendar"));
  // As the default button, Enter closes the calendar.
  BitBtn1->setDefault(true);

  // The panels only show; the focus goes from the calendar to the arrows and the button.
  setTabOrder(Calendar1, SpinButton1);
  setTabOrder(SpinButton1, SpinButton2);
  setTabOrder(SpinButton2, BitBtn1);

  // Each change of the grid's date passes through Calendar1Change, so the panels follow every
  // spin-button step and every pick.
  connect(Calendar1, &CalendarGrid::Changed, this, &TCalendarForm::Calendar1Change);
  connect(SpinButton1, &SpinButton::DownClick, this, &TCalendarForm::SpinButton1DownClick);
  connect(SpinButton1, &SpinButton::UpClick, this, &TCalendarForm::SpinButton1UpClick);
  connect(SpinButton2, &SpinButton::DownClick, this, &TCalendarForm::SpinButton2DownClick);
  connect(SpinButton2, &SpinButton::UpClick, this, &TCalendarForm::SpinButton2UpClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TCalendarForm::BitBtn1Click);

  // The window goes to a fixed place given by PlaceFrame instead of being centred.
  kova::platform::PlaceFrame(this, QPoint(98, 95));
}

void TCalendarForm::FormActivate() {
  // Today is always a date the calendar can show; nothing here can fail.
  Calendar1->SetCalendarDate(Today());
  // Called directly, so the panels are filled on every show without depending on the grid emitting
  // Changed.
  Calendar1Change();
}

void TCalendarForm::Calendar1Change() {
  const QDate date = Calendar1->CalendarDate();
  // The QDate is turned into the program's own Date so that the date text follows the regional
  // settings used elsewhere.
  Panel3->setText(QString::fromStdString(kova::formatDate(
      kova::Date::fromYmd(date.year(), date.month(), date.day()), kova::regionalSettings())));
  Panel1->setText(kova::platform::LongMonthName(date.month()));
  Panel2->setText(QString::number(date.year()));
}

// The handlers only move the grid; the panels are updated by Calendar1Change through the Changed
// connection.
void TCalendarForm::SpinButton1DownClick() { Calendar1->PrevMonth(); }
void TCalendarForm::SpinButton1UpClick() { Calendar1->NextMonth(); }
void TCalendarForm::SpinButton2DownClick() { Calendar1->PrevYear(); }
void TCalendarForm::SpinButton2UpClick() { Calendar1->NextYear(); }
void TCalendarForm::BitBtn1Click() { accept(); }

void TCalendarForm::showEvent(QShowEvent* event) {
  // The grid is reset before the base show runs, so each show opens on today rather than on the
  // date picked last time.
  FormActivate();
  Calendar1->setFocus();
  QDialog::showEvent(event);
}
