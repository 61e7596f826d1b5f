#pragma once

#include "Convert.h"

#include <QString>
#include <QStringList>
#include <memory>

class GroupedProcess;

// One Slic3r run in the background: slic3rProgramDirPath()'s "slic3r-console", else
// Debian's "slic3r", with "--no-gui" before the caller's arguments, in that folder.
// Progress: 1 at the start, +10 per line of output held at 90, then 100 at the end with
// the rest of the output. The run succeeds only with a normal exit, code 0 and a non-empty
// file after "--output". Slic3r runs in a process group of its own with a TMPDIR of its own
// in the private temporary folder, both ended with the run. Destroying the converter ends a
// run still going, silently.
class Slice3rGCodeConvert : public Convert {
    Q_OBJECT
public:
    Slice3rGCodeConvert();
    ~Slice3rGCodeConvert() override;

    // Starts the run and returns the first argument ("" when there is none). A start
    // failure is reported later, from the event loop. One run per converter.
    QString convert(QStringList arguments, ConvertProgress* listener) override;
    // Ends a run still going as failed ("Slicing was stopped."), with everything it started,
    // and removes its partial output; runEnded comes at once.
    void stop();

    bool hasEnded() const { return ended; }
    bool succeeded() const { return ok; }
    QString errorText() const { return error; }
    QString outputPath() const { return output; }
    // The run's TMPDIR ("" before the start).
    QString runFolder() const;

signals:
    void runEnded(bool succeeded);

public slots:
    void greadFromStdout();
    void gprocessExist();

private:
    void finish(const QString& failure);
    void detachProcess();

    std::unique_ptr<GroupedProcess> process;
    ConvertProgress* listener = nullptr;
    double percent = 0;
    QString output;
    QString error;
    QByteArray errorOutput;
    bool running = false;
    bool ended = false;
    bool ok = false;
};
