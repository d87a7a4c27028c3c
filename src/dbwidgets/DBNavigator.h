// A record navigator bound to a data source: a row of buttons First, Prior, Next, Last, Insert,
// Delete, Edit, Post and Cancel (any subset, in that order) that move and edit the table's current
// record.  Each button is enabled only when its command can do something: the moves by the
// record's place, Insert and Delete on a table that can be changed, Edit in browse state, Post and
// Cancel while editing.  Delete asks "Delete record?" first.  The buttons take no focus; the
// navigator itself does, and then Left and Right choose a button and Space or Enter presses it.
#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <memory>

class QToolButton;

namespace kova {

class DataSource;
class Table;

class DBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };
  static constexpr int kButtonCount = 9;

  explicit DBNavigator(QWidget* parent = nullptr);
  ~DBNavigator() override;

  void setDataSource(DataSource* source);
  DataSource* dataSource() const;
  // The buttons shown, in the fixed order whatever the order given.
  void setVisibleButtons(const QList<Button>& buttons);
  void setFlat(bool flat);
  // The tooltip of each button ("First record", "Prior record", ...); shown when `show` is set.
  void setShowHints(bool show);
  QToolButton* button(Button which) const { return buttons_[which]; }

  // Runs the button's command (as a click would).
  void BtnClick(Button which);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Link;
  void updateButtons();
  void layoutButtons();
  void markFocused(bool on);
  Table* table() const;

  std::unique_ptr<Link> link_;
  std::array<QToolButton*, kButtonCount> buttons_{};
  QList<Button> visible_;
  int focused_ = 0;  // index into visible_ of the button the keyboard presses
};

}  // namespace kova
