// Real printing through CUPS: a private CUPS server with a virtual PDF printer (cups-pdf) is
// started for this test program alone, Table Print and Window Print go to it through Qt's native
// printing, and the PDF files the printer produces are read back.
//
// The server runs from its own configuration, spool, cache and log folders in a temporary folder,
// on a local socket, and is stopped at the end.  cupsd and the cups-pdf backend need root, so the
// test is skipped for other users.  cups-pdf reads its settings only from /etc/cups; the test
// writes one file there under a name of its own, pointing the output at its temporary folder, and
// removes it again.  This program sees no printer but its own: CUPS_SERVER names the private
// server before the printing library starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QTransform>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "../platform/qt_printers.h"
#include "fund_rows.h"
#include "pdf_tools.h"
#include "platform/Application.h"
#include "platform/Printer.h"
#include "platform/ScriptedUi.h"
#include "platform/WindowPrint.h"
#include "print/TableReport.h"
#include "support/temp_dir.h"

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char* const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

bool writeFile(const QString& path, const QString& text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

class PrivateCups {
 public:
  // Why the server cannot run here; empty once it runs.
  QString whyNot;
  QString queue;
  QString outputFolder;

  PrivateCups() {
    if (geteuid() != 0) {
      whyNot = "real printing is tested only as root (cupsd and the cups-pdf backend need it)";
      return;
    }
    for (const char* needed : {kCupsd, kBackend, kPpd, "/usr/sbin/lpadmin"})
      if (!QFile::exists(needed)) {
        whyNot = QString("%1 is missing: install cups and printer-driver-cups-pdf").arg(needed);
        return;
      }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kova-cups-XXXXXX");
    const QString root = dir_->path();
    // The filters run as the unprivileged user of CUPS and must reach the spool.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "tmp", "cache", "state", "out", "ppd", "log"}) QDir(root).mkpath(sub);
    chmod((root + "/tmp").toLocal8Bit().constData(), 01777);
    socket_ = root + "/cups.sock";
    writeFile(root + "/cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(root + "/cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                                             "/tmp\nCacheDir " + root + "/cache\nStateDir " + root +
                                             "/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " +
                                             root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " +
                                             root + "/log/page_log\nSandboxing Relaxed\n");
    cupsd_.setProcessChannelMode(QProcess::ForwardedChannels);
    cupsd_.start(kCupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!cupsd_.waitForStarted(10000)) {
      whyNot = "cupsd did not start";
      return;
    }
    for (int i = 0; i < 100 && !QFile::exists(socket_); ++i) QThread::msleep(100);
    if (!QFile::exists(socket_)) {
      whyNot = "cupsd did not open its socket";
      return;
    }
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());

    const QString suffix = QString("kovatest%1").arg(getpid());
    queue = "kova-test-" + QString::number(getpid());
    outputFolder = root + "/out";
    backendConfig_ = QString("/etc/cups/cups-pdf-%1.conf").arg(suffix);
    writeFile(backendConfig_, "Out " + outputFolder + "\nAnonDirName " + outputFolder + "\nSpool " + root +
                                  "/cups-pdf-spool\nLog " + root + "/log\nUserUMask 0022\n");
    QProcess admin;
    admin.start("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "cups-pdf:/" + suffix, "-P", kPpd});
    if (!admin.waitForFinished(30000) || admin.exitCode() != 0) {
      whyNot = "lpadmin could not add the PDF printer: " + QString::fromUtf8(admin.readAllStandardError());
      return;
    }
  }

  ~PrivateCups() {
    if (cupsd_.state() != QProcess::NotRunning) {
      cupsd_.terminate();
      if (!cupsd_.waitForFinished(10000)) cupsd_.kill();
      cupsd_.waitForFinished(5000);
    }
    if (!backendConfig_.isEmpty()) QFile::remove(backendConfig_);
  }

  // The PDF files the printer has produced so far.
  QStringList printed() const {
    QStringList files;
    for (const QString& f : QDir(outputFolder).entryList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed))
      files << outputFolder + "/" + f;
    return files;
  }

  // Waits until `count` files have arrived and the queue is empty; returns the files.
  QStringList waitForPrinted(int count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until) {
      QProcess lpstat;
      lpstat.start("lpstat", {"-o", queue});
      lpstat.waitForFinished(10000);
      const bool idle = lpstat.readAllStandardOutput().trimmed().isEmpty();
      const QStringList files = printed();
      if (idle && files.size() >= count && kova::testing::pdfPageCount(files.last()) > 0) return files;
      QThread::msleep(200);
    }
    return printed();
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString socket_;
  QString backendConfig_;
  QProcess cupsd_;
};

PrivateCups* cups = nullptr;

kova::Date today() {
  const QDate d = QDate::currentDate();
  return kova::Date::fromYmd(d.year(), d.month(), d.day());
}

// How far apart two page images are, at a glance: both shrunk to a thumbnail of the first's
// shape (the printer's driver may scale a page a little to its paper), then the mean difference
// of their grey levels, 0 to 255.
double imageDistance(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull()) return 255;
  const QSize thumb = a.width() > a.height() ? QSize(56, 40) : QSize(40, 56);
  const QImage x = a.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage y = b.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int j = 0; j < thumb.height(); ++j)
    for (int i = 0; i < thumb.width(); ++i) sum += qAbs(qGray(x.pixel(i, j)) - qGray(y.pixel(i, j)));
  return sum / (thumb.width() * thumb.height());
}

// How far a printed page is from a landscape page turned a quarter either way (a printer's
// portrait sheet), and from the same page turned the wrong way round.
struct Turned {
  double best;
  double worst;
};
Turned turnedDistance(const QImage& printed, const QImage& landscape) {
  const double a = imageDistance(printed, landscape.transformed(QTransform().rotate(90)));
  const double b = imageDistance(printed, landscape.transformed(QTransform().rotate(270)));
  return {std::min(a, b), std::max(a, b)};
}

// Width and height of a page as it stands (turned by its rotation).
QSizeF standingSize(const QString& pdf, int page) {
  const QString info = kova::testing::runTool("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf});
  const auto size = QRegularExpression(R"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+))").match(info);
  const auto rot = QRegularExpression(R"(Page\s+\d+\s+rot:\s+(\d+))").match(info);
  if (!size.hasMatch()) return {};
  QSizeF s(size.captured(1).toDouble(), size.captured(2).toDouble());
  if (rot.hasMatch() && rot.captured(1).toInt() % 180 == 90) s.transpose();
  return s;
}

TEST(CupsPrintingTest, TheReportAndAWindowReachARealPrinter) {
  if (!cups->whyNot.isEmpty()) GTEST_SKIP() << cups->whyNot.toStdString();
  kova::platform::ScriptedUi script;
  kova::test::TempDir dir;
  const std::string path = dir.file("GROWTH.fnd");
  kova::testing::writeNumberedRows(path, 53);
  kova::Table table;
  kova::testing::openFormViewTable(table, path);
  const QString queue = cups->queue;
  script.answerPrint([queue](QPrinter& p) { p.setPrinterName(queue); });

  kova::print::PrintTableReport(table, QString::fromStdString(path), nullptr, nullptr);
  QPrinter& printer = kova::platform::CurrentPrinter();
  EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
  EXPECT_EQ(printer.printerName(), queue);
  QStringList files = cups->waitForPrinted(1);
  ASSERT_EQ(files.size(), 1) << "the report did not arrive";
  EXPECT_EQ(kova::testing::pdfPageCount(files[0]), 2);
  // The driver turns the pages into PostScript and back, which keeps their look but not their text
  // layer.  So the pages that arrived are compared, as images, with the same report written to a
  // file by the same printer's own engine (same paper, same margins), whose text is read.
  QPrinter reference(QPrinter::HighResolution);
  reference.setPrinterName(queue);
  reference.setOutputFileName(cups->outputFolder + "/../reference.prn");  // not .pdf: stays native
  ASSERT_EQ(reference.outputFormat(), QPrinter::NativeFormat);
  kova::print::PrintReportOn(reference, table, "GROWTH.fnd", today(), kova::regionalSettings());
  const QString ref = reference.outputFileName();
  ASSERT_EQ(kova::testing::pdfPageCount(ref), 2);
  const QString text = kova::testing::runTool("pdftotext", {"-layout", ref, "-"});
  EXPECT_TRUE(text.contains("Velmora")) << text.left(400);
  EXPECT_TRUE(text.contains("Avg/Sh")) << "the heading's right end is on the paper";
  EXPECT_TRUE(text.contains("PAGE 2     GROWTH.fnd"));
  EXPECT_TRUE(text.contains("Record 53"));
  const QImage printed1 = kova::testing::pdfPageImage(files[0], 1, 40);
  const QImage printed2 = kova::testing::pdfPageImage(files[0], 2, 40);
  const QImage expected1 = kova::testing::pdfPageImage(ref, 1, 40);
  const QImage expected2 = kova::testing::pdfPageImage(ref, 2, 40);
  // The report's pages are landscape; this printer's paper is portrait, so they arrive turned a
  // quarter, the lines running up the sheet.
  EXPECT_GT(expected1.width(), expected1.height());
  EXPECT_LT(printed1.width(), printed1.height());
  for (const auto& [printed, expected] : {std::pair{printed1, expected1}, std::pair{printed2, expected2}}) {
    const Turned d = turnedDistance(printed, expected);
    EXPECT_LT(d.best, 4.0);
    EXPECT_LT(d.best * 2, d.worst) << "the page is not turned as landscape pages are";
  }
  EXPECT_GT(turnedDistance(printed1, expected2).best, 2 * turnedDistance(printed1, expected1).best)
      << "the comparison tells pages apart";

  // Window Print after the report: the same printer, portrait, one page.
  QWidget window;
  window.resize(400, 300);
  auto* label = new QLabel("Window Print reached the printer", &window);
  label->move(10, 10);
  window.show();
  kova::platform::PrintWindow(window);
  files = cups->waitForPrinted(2);
  ASSERT_EQ(files.size(), 2) << "the window print did not arrive";
  EXPECT_EQ(kova::testing::pdfPageCount(files[1]), 1);
  const QSizeF s = standingSize(files[1], 1);
  EXPECT_LT(s.width(), s.height()) << "the window print is not portrait";
  // Upright and as the printer's own engine draws it to a file.
  QPrinter windowReference(QPrinter::HighResolution);
  windowReference.setPrinterName(queue);
  windowReference.setOutputFileName(cups->outputFolder + "/../window.prn");
  kova::platform::PrintWindow(window, windowReference);
  const QImage expectedWindow = kova::testing::pdfPageImage(windowReference.outputFileName(), 1, 40);
  EXPECT_LT(imageDistance(kova::testing::pdfPageImage(files[1], 1, 40), expectedWindow), 4.0);
  EXPECT_GT(imageDistance(expectedWindow, expected1.transformed(QTransform().rotate(90))),
            3 * imageDistance(kova::testing::pdfPageImage(files[1], 1, 40), expectedWindow));
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // The server comes first: the printing library must see only it.
  PrivateCups server;
  cups = &server;
  if (!server.whyNot.isEmpty()) qunsetenv("CUPS_SERVER");
  kova::platform::Application app(argc, argv);
  kova::platform::ScriptedUi fallback;
  return RUN_ALL_TESTS();
}
