// Kivrel: the player. Starts the language (UI texts, grammar), creates the
// main window and its neighbours and enters the event loop; the first idle
// moment reads the command line.
//
//   Kivrel [FILE.kvx | PAGE] [-Q] [-W] [-RU | -EN | -DE]
//
// KIVREL_SCREENSHOT=FILE.png saves a picture of the main window (or of the
// modal window open then) soon after the start and ends the player
// (tools/screenshot.sh). KIVREL_SCREENSHOT_WATCHES=TITLE[,TITLE...] opens
// the watch windows of those kinds ("Variables", "Arrays", ...) when the
// application's start command ends, and the picture is then one of the
// whole screen; with KIVREL_SCREENSHOT_GRAPH=1 the current graph shows a
// sample graph in the picture.
// KIVREL_GRAPH_PICTURE=FILE.png saves the current graph, drawn afresh, when
// the application's start command ends (graphics/qt/KGraphPicture.h).
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/KContext.h"
#include "core/parse/KNewSynt.h"
#include "core/files/Utils_file.h"
#include "graphics/GraphSample.h"
#include "shell/player/gui/KErrorWindows.h"
#include "shell/player/gui/KMainWindow.h"
#include "shell/player/gui/KQtSupport.h"
#include "platform/qt/KQtDesktop.h"
#include "platform/qt/KQtDialogs.h"
#include "platform/qt/KQtDownload.h"
#include "platform/qt/KQtSettings.h"
#include "shell/player/logic/KPlayerStart.h"
#include "system/KNodes_system.h"

using namespace kv;

int main(int argc, char** argv)
{
    TKivrelApplication app(argc, argv);
    // The Qt services of the platform layer, installed for the whole run.
    struct TServices {
        TQtPlatform platform;
        TQtSettings settings;
        TQtDialogs dialogs;
        TQtDownloader downloader;
        TQtDesktop desktop;
        TServices()
        {
            SetPlatform(&platform);
            SetSettings(&settings);
            SetDialogs(&dialogs);
            SetDownloader(&downloader);
            SetDesktop(&desktop);
        }
        ~TServices()
        {
            SetErrorDisplayHandler({});
            SetDesktop(nullptr);
            SetDownloader(nullptr);
            SetDialogs(nullptr);
            SetSettings(nullptr);
            SetPlatform(nullptr);
        }
    } services;

    std::vector<std::string> args;
    const QStringList qargs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qargs.size(); ++i) args.push_back(FromQt(qargs[i]));
    std::vector<std::string> commandLine{FromQt(QCoreApplication::applicationFilePath())};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    SetProgramArguments(std::move(commandLine));

    const std::string exe = ExeDir();
    SetApplicationDir(args);
    const std::string failure = StartLanguage(exe);
    if (!failure.empty()) {
        services.platform.ShowMessage(failure, "");
        return 1;
    }
    InstallErrorWindows();

    int rc = 0;
    {
        TK_player w(args);
        const char* watches = std::getenv("KIVREL_SCREENSHOT_WATCHES");
        if (watches)
            for (const QString& t : QString::fromLocal8Bit(watches).split(QLatin1Char(','), Qt::SkipEmptyParts))
                w.WatchesAtEnd.push_back(t.trimmed().toStdString());
        w.show();
        QTimer::singleShot(0, &w, [&w] { Guarded([&w] { w.Idle(); }); });
        if (const char* shot = std::getenv("KIVREL_SCREENSHOT")) {
            const QString path = QString::fromLocal8Bit(shot);
            const bool screen = watches != nullptr;
            QTimer::singleShot(800, &w, [&w, path, screen] {
                if (std::getenv("KIVREL_SCREENSHOT_GRAPH"))
                    if (TKivrelGraph* g = CurrentGraph()) Guarded([g] { DrawSampleGraph(*g); });
                if (screen) {
                    // The main window with the watch windows beside it.
                    if (QScreen* s = QGuiApplication::primaryScreen()) s->grabWindow(0).save(path);
                } else {
                    // A modal window (an error window) when one is open, else the main window.
                    QWidget* modal = QApplication::activeModalWidget();
                    (modal ? modal : static_cast<QWidget*>(&w))->grab().save(path);
                }
                QCoreApplication::exit(0);
            });
        }
        rc = app.exec();
    }
    return rc;
}
