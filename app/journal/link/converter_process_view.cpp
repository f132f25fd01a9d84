/*
 * Runs a child process to its end in short waits, so that the progress window and the time limit
 * get their turn between them, and turns the way it ended into a TConverterOutcome.
 */
#include "app/journal/link/converter_process_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>

namespace app {

TConverterOutcome RunConverterProcess(QWidget* owner, const std::string& program, const std::string& run_folder,
                                      int time_limit_ms) {
  using TKind = TConverterOutcome::TKind;
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  process.setArguments({});
  process.setWorkingDirectory(QString::fromStdString(run_folder));
  // With null devices at all three ends, a read finds the end of input at once and no output can
  // pile up unread and block the child.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QIODevice::NotOpen);
  if (!process.waitForStarted(30000)) return {TKind::NotStarted, 0};
  QProgressDialog progress(QString::fromUtf8("社福データを取り出しています…"), QString::fromUtf8("中止"), 0, 0, owner);
  progress.setObjectName("ConverterProgress");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.show();
  QElapsedTimer clock;
  clock.start();
  // The wait after the kill gives the process up to five seconds to be gone before the caller
  // deletes its folder.
  auto stop = [&process](TKind kind) {
    process.kill();
    process.waitForFinished(5000);
    return TConverterOutcome{kind, 0};
  };
  while (process.state() != QProcess::NotRunning) {
    if (process.waitForFinished(100)) break;
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) return stop(TKind::Cancelled);
    if (clock.elapsed() > time_limit_ms) return stop(TKind::TimedOut);
  }
  if (process.exitStatus() == QProcess::CrashExit) return {TKind::Crashed, 0};
  return {TKind::Finished, process.exitCode()};
}

}  // namespace app
