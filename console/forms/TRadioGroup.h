#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace trv::console {

// A framed list of radio buttons with one chosen item, known by its index.
class TRadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const;
    // -1 when no item is chosen. Setting it fires no signal.
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    // The user chose an item.
    void itemClicked(int index);

private:
    QButtonGroup buttons_;
};

}  // namespace trv::console
