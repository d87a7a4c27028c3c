/*
 * A fixed-size navy About dialog whose labels are placed by pixel inside a bevelled panel; the
 * lower rows describe the running system. The constructor lays everything out and fills the fixed
 * texts; the system rows get placeholder texts until ShowSystemInfo replaces them with the values
 * from ReadSystemInfo. showEvent runs ShowSystemInfo on every show, then centres the box and gives
 * OK the focus, and OK ends the dialog through accept.
 */
#include "util/Aboutbx.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/WindowPlace.h"
#include "util/SystemInfo.h"

namespace {

const QColor kNavy(0, 0, 128);
// Maroon lightened: the darker shade cannot be read on navy.
const QColor kMaroon(224, 96, 96);
const QColor kGrey(128, 128, 128);

// Sizes are in pixels rather than points, so each text keeps the pixel size the hard-coded layout
// was measured for.
QFont arial(int pixels, bool bold, bool italic = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// A label at (x, y) as wide as its text, or centred in `box` when one is given.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font,
              const QColor& colour, const QRect& box) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  // QSize counts as valid only when both sides are non-negative, which tells a real box from the
  // marker that at() makes; for at(48, 20), the rectangle (48, 20, -1, -1) is invalid, so the
  // label is sized to its text and moved to (48, 20).
  if (box.size().isValid()) {
    l->setGeometry(box);
    l->setAlignment(Qt::AlignCenter);
  } else {
    l->adjustSize();
    l->move(box.topLeft());
  }
  return l;
}

// A size of -1 by -1 marks "no box", so label() sizes the label to its text instead of centring
// it.
QRect at(int x, int y) { return QRect(x, y, -1, -1); }

}  // namespace

TAboutBox::TAboutBox(const QPixmap& programIcon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(298, 369);
  // Without auto-fill, the navy Window colour would not be painted behind the dialog.
  setAutoFillBackground(true);
  QPalette navy = palette();
  navy.setColor(QPalette::Window, kNavy);
  setPalette(navy);

  // A lowered outer bevel with a raised one just inside it.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 313);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* inner = new QFrame(Panel1);
  // Inset by one pixel on every side, 281 - 2 = 279 by 313 - 2 = 311, so both bevels show as a
  // double edge.
  inner->setGeometry(1, 1, 279, 311);
  inner->setFrameStyle(QFrame::Panel | QFrame::Raised);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(10, 18, 33, 35);
  ProgramIcon->setPixmap(programIcon);
  // The pixmap is stretched to the 33 by 35 box, whatever its own size.
  ProgramIcon->setScaledContents(true);

  ProductName = label(Panel1, "ProductName", QStringLiteral("KOVA:  Velmora"), arial(13, true),
                      Qt::white, at(48, 20));
  Label1 = label(Panel1, "Label1", QStringLiteral("for Windows (v3.1 or greater)"),
                 arial(12, true, true), Qt::white, QRect(68, 38, 179, 17));
  Version = label(Panel1, "Version", QStringLiteral("Version 2.0"), arial(11, true), kMaroon,
                  at(120, 64));
  Copyright = label(Panel1, "Copyright", QStringLiteral("Copyright \u00A9 1996 Pellam"),
                    arial(11, true), kGrey, at(56, 90));
  Comments = label(Panel1, "Comments", QStringLiteral("All rights reserved."), arial(11, true),
                   kGrey, QRect(52, 104, 205, 27));
  MakerName = label(Panel1, "MakerName", QStringLiteral("Pellam Software"), arial(11, false),
                    kMaroon, at(84, 152));
  MakerAddress = label(Panel1, "MakerAddress", QStringLiteral("P.O. Box 1996, Velmora"),
                       arial(11, false), kMaroon, QRect(38, 168, 221, 14));

  const QFont info = arial(11, true);
  // Three rows 16 pixels apart, at y = 199, 215 and 231; each shows its own object name until
  // ShowSystemInfo fills it.
  QLabel** rows[] = {&Label5, &Label6, &Label7};
  const char* rowNames[] = {"Label5", "Label6", "Label7"};
  for (int i = 0; i < 3; ++i)
    *rows[i] = label(Panel1, rowNames[i], QString::fromLatin1(rowNames[i]), info, Qt::white,
                     QRect(37, 199 + 16 * i, 240, 14));
  Label8 = label(Panel1, "Label8", QStringLiteral("Math Co-processor:"), info, Qt::white, at(37, 247));
  Label9 = label(Panel1, "Label9", QStringLiteral("Memory:"), info, Qt::white, at(37, 263));
  Label10 = label(Panel1, "Label10", QStringLiteral("System Resources:"), info, Qt::white, at(37, 279));
  QLabel** values[] = {&Label11, &Label12, &Label13};
  const char* valueNames[] = {"Label11", "Label12", "Label13"};
  // The value column sits at x = 170 on the same y positions as Label8 to Label10 (247, 263, 279),
  // so each value lines up with its caption.
  for (int i = 0; i < 3; ++i)
    *values[i] = label(Panel1, valueNames[i], QString(), info, Qt::white,
                       QRect(170, 247 + 16 * i, 105, 14));
  // label() centres any label given a box; these rows are turned back to left-aligned so their
  // text starts at the column edge.
  for (QLabel* l : {Label5, Label6, Label7, Label11, Label12, Label13})
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Placeholder values until the first show replaces them.
  Label7->setText(QStringLiteral("386 Enhanced Mode"));
  Label11->setText(QStringLiteral("Present"));

  OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(113, 333, 77, 27);
  OKButton->setFont(arial(13, false));
  OKButton->setDefault(true);
  // Accepting closes the modal box; with setDefault, Enter clicks it too.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  OKButton->setFocus();
}

void TAboutBox::ShowSystemInfo() {
  const SystemInfo info = ReadSystemInfo();
  Label5->setText(info.system);
  Label6->setText(info.kernel);
  Label7->setText(info.mode);
  Label11->setText(info.coprocessor);
  Label12->setText(info.memory);
  Label13->setText(info.resources);
  // A long name is cut at the panel's edge rather than drawn over it; the whole text is a tooltip.
  for (QLabel* l : {Label5, Label6, Label7}) l->setToolTip(l->text());
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Read when the box is shown, not at start-up: the values are those of the moment.
  ShowSystemInfo();
  kova::platform::CentreFrameOnScreen(this);
  // Focus is set again on each show so that the default button is the one holding it.
  OKButton->setFocus();
  QDialog::showEvent(event);
}
