#pragma once
#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The hex view of the codec window: every block as ten lines ("Block-n", eight
// rows of sixteen bytes, a blank line), addresses running on across blocks.
// Bytes that differ from their snapshot are drawn bold in the changed-byte
// colours. It keeps copies of the bytes it was given, so a paint at any time
// (inside a modal dialog's loop, say) never reads a block that has gone.
class TxtField final : public QWidget {
    Q_OBJECT
public:
    explicit TxtField(QWidget* parent = nullptr);

    void SetFontName(const QString& name);
    void BeginUpdate() { PaintEnabled = 0; }
    void EndUpdate();
    void ClearBlocks();
    // snapshot may be null; working must hold 128 bytes.
    void AddBlock(const uint8_t* snapshot, const uint8_t* working);

    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    // Whether byte i of block b is drawn as changed.
    bool IsMarked(int block, int i) const;
    int LineHeight() const;
    QSize WantedSize() const;
    // The text of every line as drawn, blank lines included.
    std::vector<QString> TextLines() const;

    uint8_t PaintEnabled = 1;
    QColor BackgroundColor;
    QColor TextColor = Qt::black;
    QColor ChangedTextColor = Qt::yellow;
    QColor ChangedBackgroundColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Block {
        std::optional<std::array<uint8_t, 128>> Snapshot;
        std::array<uint8_t, 128> Working;
    };
    // Follows the blocks and the font; paints never resize.
    void FitSize();
    int ColumnX(int j) const;
    static QString Address(int block, int i);

    std::vector<Block> blocks_;
};
