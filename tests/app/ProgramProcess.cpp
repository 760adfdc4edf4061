/*
 * Runs a program of the tests as a child process inside a temporary home. environment() strips the
 * display variables, points HOME and the XDG config and runtime folders into that home and adds
 * whatever setVariable stored. run waits for one process and collects its output, while start
 * keeps each headless process it launches until the destructor kills them.
 */
#include "ProgramProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

ProgramProcess::ProgramProcess(QString program) : program_(std::move(program))
{
    QDir(home_.path()).mkpath(QStringLiteral("runtime"));
    // The runtime folder is made readable, writable and searchable only by its owner before any
    // child starts; privateFolder lies inside it.
    QFile::setPermissions(home_.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ProgramProcess::~ProgramProcess()
{
    for (const auto& process : running_) {
        process->kill();
        process->waitForFinished(10000);
    }
}

QProcessEnvironment ProgramProcess::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/runtime"));
    // Inserted last, so variables set by the test override the defaults above.
    environment.insert(variables_);
    return environment;
}

QString ProgramProcess::privateFolder() const
{
    return home_.path() + QStringLiteral("/runtime/parlo");
}

ProgramProcess::Outcome ProgramProcess::run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program_, arguments);
    Outcome outcome;
    // A run longer than 30 s is killed and reported as a failure, and returns an Outcome with exit
    // code -1 and empty output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program_.toStdString() << " " << arguments.join(' ').toStdString() << " did not end";
        return outcome;
    }
    // A crash yields -1 rather than whatever exit code the process left.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

QProcess& ProgramProcess::start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    // What it says on standard error shows among the test's output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Only start adds -platform offscreen; callers of run pass it themselves when the program
    // needs it.
    process->start(program_, QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + arguments);
    running_.push_back(std::move(process));
    // The reference stays valid as the vector grows, because each QProcess lives behind its own
    // unique_ptr.
    return *running_.back();
}
