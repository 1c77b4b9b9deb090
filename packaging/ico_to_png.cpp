// Writes the window's icon resource as the PNG that the desktop's icon theme wants,
// so that the menu and the window show one picture from one source file.

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ico_to_png <icon.ico> <size> <icon.png>\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "ico_to_png: cannot read %s\n", argv[1]);
        return 1;
    }
    // The theme's folder names the size; a picture of another size would be misfiled.
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    if (image.width() != size || image.height() != size) {
        std::fprintf(stderr, "ico_to_png: %s is %dx%d, not %dx%d\n", argv[1], image.width(),
                     image.height(), size, size);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "ico_to_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
