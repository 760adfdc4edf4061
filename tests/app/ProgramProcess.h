#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The built parlo program (or another program of the tests), started as its own process with no display in its environment and with
// its own private folders, so that it meets no copy of the user's and touches no file of theirs.
class ProgramProcess {
public:
    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    explicit ProgramProcess(QString program = QStringLiteral(PARLO_PROGRAM));
    ~ProgramProcess();

    // Runs parlo to its end, within a generous time; a run that does not end fails the test.
    Outcome run(const QStringList& arguments);
    // Starts a copy headless, that runs until the test ends it.
    QProcess& start(const QStringList& arguments = {});
    // The private folder the copies of this test use.
    QString privateFolder() const;
    // Sets a variable of the environment of the copies started from now on.
    void setVariable(const QString& name, const QString& value) { variables_.insert(name, value); }

private:
    QProcessEnvironment environment() const;

    QString program_;
    QTemporaryDir home_;
    QProcessEnvironment variables_;
    std::vector<std::unique_ptr<QProcess>> running_;
};
