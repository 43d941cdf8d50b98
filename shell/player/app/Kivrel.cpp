// Kivrel: the player. Starts the language (UI texts, grammar), creates the
// main window and its neighbours and enters the event loop; the first idle
// moment reads the command line.
//
//   Kivrel [FILE.kvx | PAGE] [-Q] [-W] [-RU | -EN | -DE]
//
// KIVREL_SCREENSHOT=FILE.png saves a picture of the main window (or of the
// modal window open then) soon after the start and ends the player
// (tools/screenshot.sh); with KIVREL_SCREENSHOT_GRAPH=1 the current graph
// shows a sample graph in the picture.
#include <QApplication>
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
#include "shell/player/logic/KPlayerStart.h"

using namespace kv;

int main(int argc, char** argv)
{
    TKivrelApplication app(argc, argv);
    TQtPlatform platform;
    SetPlatform(&platform);

    std::vector<std::string> args;
    const QStringList qargs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qargs.size(); ++i) args.push_back(FromQt(qargs[i]));

    const std::string exe = ExeDir();
    SetApplicationDir(args);
    const std::string failure = StartLanguage(exe);
    if (!failure.empty()) {
        platform.ShowMessage(failure, "");
        SetPlatform(nullptr);
        return 1;
    }
    InstallErrorWindows();

    int rc = 0;
    {
        TK_player w(args);
        w.show();
        QTimer::singleShot(0, &w, [&w] { Guarded([&w] { w.Idle(); }); });
        if (const char* shot = std::getenv("KIVREL_SCREENSHOT")) {
            const QString path = QString::fromLocal8Bit(shot);
            QTimer::singleShot(800, &w, [&w, path] {
                if (std::getenv("KIVREL_SCREENSHOT_GRAPH"))
                    if (TKivrelGraph* g = CurrentGraph()) Guarded([g] { DrawSampleGraph(*g); });
                // A modal window (an error window) when one is open, else the main window.
                QWidget* modal = QApplication::activeModalWidget();
                (modal ? modal : static_cast<QWidget*>(&w))->grab().save(path);
                QCoreApplication::exit(0);
            });
        }
        rc = app.exec();
    }
    SetErrorDisplayHandler({});
    SetPlatform(nullptr);
    return rc;
}
