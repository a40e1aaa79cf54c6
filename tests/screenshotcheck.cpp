/*
 * Checks a screenshot from the command line in steps, the first failure ending the run: the PNG
 * signature, decoding, the size, and the number of distinct colours. Exit code 0 means passed, 1 a
 * picture that fails, with the reason on standard error, and 2 a wrong number of arguments.
 */
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <cstdio>

// Usage: screenshotcheck FILE WIDTH HEIGHT. Passes a PNG of that size that shows more than a
// handful of colours, as a window with text in it does.
int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: screenshotcheck FILE WIDTH HEIGHT\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // An argument that is not a number becomes 0, which no decoded image can match.
    const QSize expected(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        std::fprintf(stderr, "%s: not a PNG file\n", argv[1]);
        return 1;
    }
    QImageReader reader(path, "png");
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    if (image.size() != expected) {
        std::fprintf(stderr, "%s: %dx%d, expected %dx%d\n", argv[1], image.width(), image.height(),
                     expected.width(), expected.height());
        return 1;
    }
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    // Fifteen colours still count as blank, sixteen pass.
    if (colours.size() < 16) {
        std::fprintf(stderr, "%s: only %lld colours, the window looks blank\n", argv[1],
                     qlonglong(colours.size()));
        return 1;
    }
    std::printf("%s: PNG %dx%d, %lld colours\n", argv[1], image.width(), image.height(),
                qlonglong(colours.size()));
    return 0;
}
