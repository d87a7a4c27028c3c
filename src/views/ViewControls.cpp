/*
 * Builds the two control kinds the views share, each a child of parent at a fixed place, returned
 * to the caller; the button never acts as a default, and the bound box keeps its text and base
 * colours in every palette state.
 */
#include "views/ViewControls.h"

#include "dbwidgets/DBEdit.h"
#include "views/ViewStyle.h"

namespace view_controls {

using namespace view_style;

QPushButton* CommandButton(QWidget* parent, const QRect& place, const QString& caption, const QColor& ink,
                           int pixels, const QString& hint, const QIcon& icon) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(place);
  b->setFont(arial(pixels, false));
  colour(b, QPalette::ButtonText, ink);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setAutoDefault(false);
  return b;
}

kova::DBEdit* BoundBox(QWidget* parent, kova::DataSource* source, const char* field, const QRect& place,
                       const QColor& ink, bool editable) {
  auto* e = new kova::DBEdit(parent);
  e->setGeometry(place);
  e->setFont(arial(k8pt, true));
  QPalette p = e->palette();
  // Setting all three groups keeps disabled derived boxes in ink on white instead of the greyed
  // palette.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Text, ink);
    p.setColor(group, QPalette::Base, Qt::white);
  }
  e->setPalette(p);
  e->setDataSource(source);
  e->setDataField(QString::fromLatin1(field));
  if (!editable) {
    e->setEnabled(false);
    e->setFocusPolicy(Qt::NoFocus);
  }
  return e;
}

}  // namespace view_controls
