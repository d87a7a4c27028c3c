// A switchboard under test: its own settings folder and working folder, every dialog scripted.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/Appunit1.h"
#include "app/Globals.h"
#include "platform/ScriptedUi.h"
#include "platform/env_guard.h"
#include "platform/qt_printers.h"
#include "views/Dllunit1.h"
#include "views/Fv.h"

class SwitchboardTest : public ::testing::Test {
 protected:
  SwitchboardTest()
      : config_(), work_(), env_("XDG_CONFIG_HOME", config_.path().toUtf8()),
        oldCwd_(QDir::currentPath()) {
    QDir::setCurrent(work_.path());
    AppFormActivated = false;
  }
  ~SwitchboardTest() override {
    delete DllForm1;  // made by the first opening when start-up did not make it
    DllForm1 = nullptr;
    delete FormView;
    FormView = nullptr;
    form.reset();
    QDir::setCurrent(oldCwd_);
  }

  // Creates the switchboard, which reads the settings file.
  TAppForm1& create() {
    form = std::make_unique<TAppForm1>();
    return *form;
  }
  // Destroys the switchboard, which writes the settings file.
  void destroy() { form.reset(); }

  QString iniPath() const { return config_.path() + "/kova/KOVA.INI"; }
  void writeIni(const QByteArray& text) {
    QDir().mkpath(config_.path() + "/kova");
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray readIni() const {
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString workPath(const QString& name) const { return work_.filePath(name); }

  // Runs `body` once the Table View is shown modally, then closes it with its OK button.
  void whileTableViewShown(std::function<void(TDllForm1&)> body) {
    QTimer::singleShot(0, [body] {
      ASSERT_NE(DllForm1, nullptr);
      EXPECT_TRUE(DllForm1->isVisible() && DllForm1->isModal());
      body(*DllForm1);
      if (DllForm1->isVisible()) DllForm1->OKBtn1->click();
    });
  }

  // Runs `body` once the Form View is shown modally, then closes it with its OK button.
  void whileFormViewShown(std::function<void(TFormView&)> body) {
    QTimer::singleShot(0, [body] {
      ASSERT_NE(FormView, nullptr);
      EXPECT_TRUE(FormView->isVisible() && FormView->isModal());
      body(*FormView);
      if (FormView->isVisible()) FormView->OKBtn1->click();
    });
  }

  QTemporaryDir config_;
  QTemporaryDir work_;
  EnvGuard env_;
  QString oldCwd_;
  kova::platform::ScriptedUi script;
  std::unique_ptr<TAppForm1> form;
};

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
