// Draws the window's raster images into the directory given as the only
// argument, so that no binary image has to live in the source tree.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTextStream>

namespace {

// The 18-pixel glyphs are all drawn in this colour on a transparent background.
const QColor glyphColor(Qt::white);

// Round caps and joins soften line ends and corners; widths below 1.5 draw the finer strokes, such
// as pins.
QPen glyphPen(qreal width = 1.5)
{
    return QPen(glyphColor, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// On an 18-pixel canvas, a 1.5 stroke centred on the 4.75 edge covers 4.0 to 5.5, so the body's
// outline lands on pixel boundaries; three pins stand out from each side, at 6.5, 9 and 11.5.
void drawCpu(QPainter &p)
{
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.75, 4.75, 8.5, 8.5), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColor);
    p.drawRect(QRectF(7.5, 7.5, 3, 3));
    p.setPen(glyphPen(1.2));
    for (qreal at : {6.5, 9.0, 11.5}) {
        p.drawLine(QPointF(at, 1.5), QPointF(at, 3.5));
        p.drawLine(QPointF(at, 14.5), QPointF(at, 16.5));
        p.drawLine(QPointF(1.5, at), QPointF(3.5, at));
        p.drawLine(QPointF(14.5, at), QPointF(16.5, at));
    }
}

// The module's outline covers 1 to 17 across; three filled chips sit inside it and six contacts
// hang below its bottom edge at 12.25.
void drawMemory(QPainter &p)
{
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.75, 4.75, 14.5, 7.5), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColor);
    for (qreal x : {4.0, 7.75, 11.5})
        p.drawRect(QRectF(x, 6.75, 2.5, 3.5));
    p.setPen(glyphPen(1.2));
    for (qreal x : {3.5, 5.5, 7.5, 10.5, 12.5, 14.5})
        p.drawLine(QPointF(x, 13.0), QPointF(x, 15.0));
}

// An outer circle of radius 7.25 around (9, 9), a narrower ellipse as the meridian, the equator
// from edge to edge and two thinner lines of latitude.
void drawGlobe(QPainter &p)
{
    const QPointF centre(9, 9);
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 7.25, 7.25);
    p.drawEllipse(centre, 3.25, 7.25);
    p.drawLine(QPointF(1.75, 9), QPointF(16.25, 9));
    p.setPen(glyphPen(1.2));
    p.drawLine(QPointF(3.0, 5.5), QPointF(15.0, 5.5));
    p.drawLine(QPointF(3.0, 12.5), QPointF(15.0, 12.5));
}

// The screen spans 2.75 to 12.75 down, and the stand's neck starts at its bottom edge.
void drawMonitor(QPainter &p)
{
    p.setPen(glyphPen());
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.75, 2.75, 14.5, 10), 1.5, 1.5);
    p.drawLine(QPointF(9, 12.75), QPointF(9, 15.25));
    p.drawLine(QPointF(5.5, 15.5), QPointF(12.5, 15.5));
}

// Four 6.25-pixel squares with a 1.5 gap between them: 2 to 8.25 and 9.75 to 16, each way.
void drawPanes(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyphColor);
    for (qreal x : {2.0, 9.75})
        for (qreal y : {2.0, 9.75})
            p.drawRoundedRect(QRectF(x, y, 6.25, 6.25), 1, 1);
}

void drawSpeaker(QPainter &p)
{
    QPainterPath body;
    body.moveTo(1.5, 6.5);
    body.lineTo(4.5, 6.5);
    body.lineTo(8, 3);
    body.lineTo(8, 15);
    body.lineTo(4.5, 11.5);
    body.lineTo(1.5, 11.5);
    body.closeSubpath();
    p.setPen(glyphPen(1.2));
    p.setBrush(glyphColor);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(glyphPen(1.3));
    // Qt counts angles in sixteenths of a degree: a start of -50 and a span of 100 give an arc
    // from 50 degrees below to 50 degrees above the right-hand horizontal.
    p.drawArc(QRectF(6.5, 6, 6, 6), -50 * 16, 100 * 16);
    p.drawArc(QRectF(3.5, 3, 12, 12), -50 * 16, 100 * 16);
}

void drawSpeechBubble(QPainter &p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 5, 32, 23), 7, 7);
    QPainterPath tail;
    tail.moveTo(9, 26);
    tail.lineTo(8, 34);
    tail.lineTo(17, 26);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 144, 255));
    // The union makes the bubble and its tail one filled shape.
    p.drawPath(bubble.united(tail));
    p.setBrush(Qt::white);
    for (qreal x : {12.0, 19.0, 26.0})
        p.drawEllipse(QPointF(x, 16.5), 2.2, 2.2);
}

// 16 pixels: a filled circle from 0.5 to 15.5, with a bar and a dot centred on x = 8.
void drawWarning(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 34, 45));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 3.25, 2, 6.5), 1, 1);
    p.drawEllipse(QPointF(8, 12), 1.15, 1.15);
}

// 64 pixels: a monitor of frame, stand and base with a pale screen, and a magnifying glass over
// its lower right corner.
void drawLogo(QPainter &p)
{
    const QColor frame(31, 111, 209);
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(QRectF(3, 7, 48, 34), 4, 4);
    QPainterPath stand;
    stand.moveTo(22, 41);
    stand.lineTo(32, 41);
    stand.lineTo(35, 50);
    stand.lineTo(19, 50);
    stand.closeSubpath();
    p.drawPath(stand);
    p.drawRoundedRect(QRectF(13, 49, 28, 4), 2, 2);
    p.setBrush(QColor(230, 242, 255));
    p.drawRect(QRectF(7, 11, 40, 26));

    const QPointF lens(43, 39);
    const QColor glass(250, 140, 22);
    p.setPen(QPen(glass, 7, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 10.6 from the lens centre, just past the rim of radius 10, and runs
    // diagonally outward.
    p.drawLine(QPointF(50.5, 46.5), QPointF(59, 55));
    p.setPen(QPen(glass, 3.5));
    // The white at alpha 200 lets the screen behind show through the glass.
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(lens, 10, 10);
}

// One output file: its name, its square size in pixels, the format QImage::save writes and the
// function that paints it.
struct ImageRecipe
{
    const char *fileName;
    int size;
    const char *format;
    void (*draw)(QPainter &);
};

bool drawImage(const QDir &outDir, const ImageRecipe &recipe)
{
    QImage image(recipe.size, recipe.size, QImage::Format_ARGB32);
    // The transparent fill leaves transparent everything the glyph does not paint.
    image.fill(Qt::transparent);
    {
        // The painter's scope ends before save, so all drawing is finished when the image is
        // written.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        recipe.draw(painter);
    }
    return image.save(outDir.filePath(QString::fromLatin1(recipe.fileName)), recipe.format);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: " << argv[0] << " <output directory>\n";
        return 2;
    }
    const QDir outDir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the directory and any missing parents, and succeeds when it already
    // exists.
    if (!outDir.mkpath(QStringLiteral("."))) {
        err << "cannot create " << outDir.path() << '\n';
        return 1;
    }

    // The ico and png logos share one drawing; each other file carries one glyph.
    const ImageRecipe images[] = {
        {"hexmir.ico", 64, "ico", drawLogo},
        {"hexmir.png", 64, "png", drawLogo},
        {"hardware_cpu.png", 18, "png", drawCpu},
        {"hardware-mem.png", 18, "png", drawMemory},
        {"hardware_bw.png", 18, "png", drawGlobe},
        {"hardware-res.png", 18, "png", drawMonitor},
        {"hardware-sys.png", 18, "png", drawPanes},
        {"hardware-audio.png", 18, "png", drawSpeaker},
        {"discuss.png", 38, "png", drawSpeechBubble},
        {"warning.png", 16, "png", drawWarning},
    };
    for (const ImageRecipe &recipe : images) {
        // The first file that cannot be written ends the run with status 1; files written before
        // it stay.
        if (!drawImage(outDir, recipe)) {
            err << "cannot write " << recipe.fileName << '\n';
            return 1;
        }
    }
    return 0;
}
