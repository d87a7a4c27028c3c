// What an edit box and a memo share: the link to their field, and the rule that typed text waits
// in the box (the record in edit state) until it is written to the field, on leaving the box or
// before the record is posted or left.  Text the field refuses brings its message to the error box
// and the box shows the field's value again.
#pragma once

#include <functional>
#include <string>

#include "dbwidgets/FieldDataLink.h"

class QKeyEvent;

namespace kova {

class TextFieldBinding {
 public:
  // `show` sets the box from the field (or empties it); `text` is what the box holds.
  TextFieldBinding(std::function<void()> show, std::function<std::string()> text);

  FieldDataLink link;

  // The box was set from the field: not text typed by the user.
  bool showing() const { return showing_; }
  // Runs `show` marked as setting the box from the field.
  void refresh();
  // The user changed the text: the record goes into edit state.
  void userChangedText();
  // Called for a key before the box handles it: a key that changes the text (or `lineBreak`, for
  // a box of several lines) first puts the record into edit state.  Escape drops what was typed.
  // False when the key must not reach the box.
  bool beforeKey(QKeyEvent* event, bool readOnly, bool lineBreaks);
  // Writes typed text to the field.  False when the field refused it (the message is shown).
  bool updateRecord();
  bool modified() const { return modified_; }

 private:
  bool beginEdit();
  void writeText();

  std::function<void()> show_;
  std::function<std::string()> text_;
  bool modified_ = false;  // typed text not yet written to the field
  bool showing_ = false;   // the box is being set from the field
};

}  // namespace kova
