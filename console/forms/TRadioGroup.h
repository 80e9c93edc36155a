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

    void SetItems(const QStringList& items);
    QStringList Items() const;
    // -1 when no item is chosen. Setting it fires no signal.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    // The user chose an item.
    void ItemClicked(int index);

private:
    QButtonGroup buttons_;
};

}  // namespace trv::console
