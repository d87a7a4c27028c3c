// Data links: every control bound to a data source hears the table, and typed text a control still
// holds reaches the record before a post or a move ends the edit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../ledger/tempdir.h"
#include "dataset/table.h"
#include "fixture.h"

namespace kova {
namespace {

using testing::TempDir;

struct Recorder : DataLink {
  std::string name;
  std::vector<std::string>* heard;
  std::function<void(DataEvent)> onEvent;
  Recorder(std::string n, std::vector<std::string>* h) : name(std::move(n)), heard(h) {}
  void dataEvent(DataEvent e, const Field*) override {
    heard->push_back(name + std::to_string(int(e)));
    if (onEvent) onEvent(e);
  }
};

class DataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFund(path, {{true, 100, {}, 10}, {true, 200, {}, 20}});
    testing::openFund(t, path);
  }
  TempDir dir;
  std::string path = dir.file("F.fnd");
  Table t;
};

TEST_F(DataLinkTest, LinksHearTheirSourceInBindingOrderBeforeItsHandler) {
  std::vector<std::string> heard;
  DataSource s(&t);
  s.setHandler([&](DataEvent e, const Field*) { heard.push_back("h" + std::to_string(int(e))); });
  Recorder a("a", &heard), b("b", &heard);
  a.setDataSource(&s);
  b.setDataSource(&s);
  EXPECT_EQ(heard, (std::vector<std::string>{"a3", "b3"})) << "binding shows the current record";
  heard.clear();
  t.next();
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "b2", "h2"}));

  // Rebinding the source to another table, or to none, reaches every link.
  heard.clear();
  s.setDataSet(nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"a3", "b3"}));
  heard.clear();
  s.setDataSet(&t);
  EXPECT_EQ(heard, (std::vector<std::string>{"a3", "b3", "h3"}));

  // A link that goes, or a source that goes, is no longer heard from.
  heard.clear();
  {
    Recorder c("c", &heard);
    c.setDataSource(&s);
  }
  b.setDataSource(nullptr);
  heard.clear();
  t.prior();
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "h2"}));
  auto other = std::make_unique<DataSource>(&t);
  Recorder d("d", &heard);
  d.setDataSource(other.get());
  other.reset();
  EXPECT_EQ(d.dataSource(), nullptr);
  EXPECT_EQ(d.table(), nullptr);
}

// A control's pending text written at UpdateRecord is posted with the record; a value it refuses
// stops the post, and the record stays in edit.
TEST_F(DataLinkTest, PendingTextIsWrittenBeforeAPostOrAMoveEndsTheEdit) {
  std::vector<std::string> heard;
  DataSource s(&t);
  Recorder box("box", &heard);
  box.setDataSource(&s);
  std::string pending;
  box.onEvent = [&](DataEvent e) {
    if (e == DataEvent::UpdateRecord && !pending.empty()) {
      std::string text;
      text.swap(pending);
      t.fieldByName("NAV").setText(text);
    }
  };
  t.edit();
  pending = "12.5";
  t.post();
  EXPECT_EQ(t.fieldByName("NAV").asFloat(), 12.5);
  EXPECT_EQ(t.state(), DataSetState::Browse);

  // An edit with no other change: the pending text makes it a change, and the move posts it.
  t.edit();
  pending = "13";
  t.next();
  t.prior();
  EXPECT_EQ(t.fieldByName("NAV").asFloat(), 13);

  t.edit();
  pending = "abc";
  EXPECT_THROW(t.post(), ConvertError);
  EXPECT_EQ(t.state(), DataSetState::Edit);
  t.cancel();
  EXPECT_EQ(t.fieldByName("NAV").asFloat(), 13);

  // Not heard in browse state, nor while the controls are suspended.
  heard.clear();
  t.post();
  t.edit();
  t.disableControls();
  t.post();
  t.enableControls();
  for (const std::string& h : heard) EXPECT_NE(h, "box5");
}

}  // namespace
}  // namespace kova
