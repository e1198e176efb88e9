#pragma once

#include <QStringListModel>

// A list box of texts that doubles as data (the paced queue, the bot lists, the log).
class ViewList : public QStringListModel {
    Q_OBJECT
public:
    using QStringListModel::QStringListModel;

    int Count() const { return rowCount(); }
    bool IsEmpty() const { return rowCount() == 0; }
    QString Item(int i) const { return data(index(i), Qt::DisplayRole).toString(); }
    QStringList Items() const { return stringList(); }
    void Append(const QString& text) {
        const int at = rowCount();
        insertRows(at, 1);
        setData(index(at), text);
    }
    void RemoveFirst() {
        if (rowCount() > 0) {
            removeRows(0, 1);
        }
    }
    void RemoveAt(int i) {
        if (i >= 0 && i < rowCount()) {
            removeRows(i, 1);
        }
    }
    void Clear() { setStringList({}); }
    bool Contains(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
        return stringList().contains(text, cs);
    }
    // The list's top visible line, as the code asks it to scroll.
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int i) {
        topIndex_ = i;
        emit TopIndexChanged(i);
    }

signals:
    void TopIndexChanged(int index);

private:
    int topIndex_ = 0;
};
