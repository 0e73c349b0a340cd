#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <exception>
#include <thread>

// Stages the files by their paths relative to the staging folder, then the project's marker (a folder with
// it is complete), and brings them to the disk, on a thread of its own while the caller stores the rows. Wait() hands on the thread's failure; the thread is waited
// for however the caller leaves.
class TStagedFiles {
public:
    TStagedFiles(QMap<QString, QByteArray> files, const QString& staging, const QByteArray& marker);
    ~TStagedFiles();
    TStagedFiles(const TStagedFiles&) = delete;
    TStagedFiles& operator=(const TStagedFiles&) = delete;

    void Wait();

private:
    std::exception_ptr m_failure;
    std::thread m_thread;
};
