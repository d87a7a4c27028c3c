/*
 * Builds the splash window's fixed 313 by 158 face and centres it on the screen. The face is a
 * raised bevel over the whole window, a sunken grey panel holding the product name, a subtitle, a
 * boxed program icon and a maker line. The three text lines all come from one helper, so they
 * share a bold Arial look and differ only in pixel size, italics, colour and box.
 */
#include "util/Fsplash.h"

#include <QFrame>
#include <QLabel>

#include "platform/WindowPlace.h"

namespace {

// Makes a bold Arial label owned by `parent`, centred in `box`, which is given in the parent's
// coordinates. The size is set in pixels so the text fits the fixed pixel boxes it is placed in.
QLabel* centredLabel(QWidget* parent, const char* name, const QString& text, int pixels,
                     bool italic, const QColor& colour, const QRect& box) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(pixels);
  f.setBold(true);
  f.setItalic(italic);
  l->setFont(f);
  // The colour is set on a copy of the label's palette, so the label's other colour roles stay as
  // they were.
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(box);
  return l;
}

}  // namespace

TSplashForm::TSplashForm(const QPixmap& programIcon, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashForm"));
  // Every child below is placed at absolute pixel positions inside this 313 by 158 area.
  setFixedSize(313, 158);
  setAutoFillBackground(true);
  QPalette silver = palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(silver);
  // The window ignores mouse input.
  setAttribute(Qt::WA_TransparentForMouseEvents);

  Bevel1 = new QFrame(this);
  // The bevel spans the whole window to draw its raised edge. It is created first, so the later
  // sibling widgets are stacked above it.
  Bevel1->setGeometry(rect());
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(21, 16, 271, 23);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAutoFillBackground(true);
  QPalette grey = Panel1->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  Panel1->setPalette(grey);
  // The name's box is Panel1's whole rect, 271 by 23, so the name is centred over the panel.
  ProductName = centredLabel(Panel1, "ProductName", QStringLiteral("KOVA:  Velmora"), 15, false,
                             QColor(0, 255, 255), Panel1->rect());

  Label1 = centredLabel(this, "Label1", QStringLiteral("for Windows"), 12, true, Qt::white,
                        QRect(116, 46, 72, 15));

  Bevel2 = new QFrame(this);
  // The icon box is 41 by 39; the icon below sits 4 pixels in from its left edge (138 - 134) and 3
  // pixels down from its top (77 - 74).
  Bevel2->setGeometry(134, 74, 41, 39);
  Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Image1 = new QLabel(this);
  // The pixmap is stretched to 33 by 35 whatever its own size.
  Image1->setGeometry(138, 77, 33, 35);
  Image1->setPixmap(programIcon);
  Image1->setScaledContents(true);

  MakerLabel = centredLabel(this, "MakerLabel", QStringLiteral("a product of Pellam"), 11, false,
                            QColor(128, 128, 128), QRect(79, 130, 155, 14));

  // Called after setFixedSize, so the window's final size is already set when it is centred.
  kova::platform::CentreFrameOnScreen(this);
}
