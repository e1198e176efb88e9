#pragma once

#include <QObject>
#include <QString>

// One text that a window control shows (a caption, a label, a text box); the widget mirrors it.
class ViewText : public QObject {
    Q_OBJECT
public:
    explicit ViewText(QString initial = {}, QObject* parent = nullptr)
        : QObject(parent), text_(std::move(initial)) {}
    const QString& Text() const { return text_; }
    void SetText(const QString& text) {
        if (text == text_) {
            return;
        }
        text_ = text;
        emit Changed(text_);
    }

signals:
    void Changed(const QString& text);

private:
    QString text_;
};
