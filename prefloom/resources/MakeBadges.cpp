// Writes the About box's two badge pictures into the folder named on the command line.
#include "BadgePainter.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool written =
        prefloom::BadgePainter::badge(false).save(folder.filePath("Made_with_Forgekit.jpeg"), "JPEG", 92) &&
        prefloom::BadgePainter::badge(true).save(folder.filePath("Made_with_Forgekit_depressed.jpg"), "JPEG", 92);
    if (!written) std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
    return written ? 0 : 1;
}
