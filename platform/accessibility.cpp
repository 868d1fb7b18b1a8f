/*
 * Shows windows that paint a list themselves to assistive technology as a list with one item per
 * row. SetAccessibleList stores the row texts, the row height and the selection in the window's
 * record and raises events; PaintedAccessible and its RowAccessible items read that record each
 * time they are asked, so they hold no copy that could go stale. Row items are made on first
 * request and registered with Qt, which then owns them, until ForgetAccessibleRows deletes them. A
 * painted window without such a list answers as an ordinary widget.
 */
#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/internal/qt_text.h"
#include "platform/internal/state.h"
#include "platform/internal/widgets.h"

namespace karuno::platform {
namespace detail {
namespace {

const WindowRecord* ListOf(const QWidget* widget) {
    const WindowRecord* record = FindWindowRecord(HandleOfWidget(widget));
    return record != nullptr && record->accessibleList ? record : nullptr;
}

// One row of a painted list.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(QWidget* list, int index) : list_(list), index_(index) {}
    bool isValid() const override { return list_ != nullptr && ListOf(list_) != nullptr; }
    // No QObject stands behind a row, so Qt cannot find its interface by object; Row() registers
    // it by hand and finds it again by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ != nullptr ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const WindowRecord* record = ListOf(list_);
        if (kind != QAccessible::Name || record == nullptr) return {};
        // Ids stay when the list gets shorter, so an interface can outlast its row: with 3 rows
        // left, the one for index 5 answers with an empty name.
        if (index_ >= static_cast<int>(record->accessibleRows.size())) return {};
        return record->accessibleRows[static_cast<std::size_t>(index_)];
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const WindowRecord* record = ListOf(list_);
        if (record == nullptr) return {};
        const int height = record->accessibleRowHeight;
        // Index 0 is the top row in view, so with rows 20 pixels high row 3 starts 60 pixels below
        // the widget's top.
        return QRect(list_->mapToGlobal(QPoint(0, index_ * height)), QSize(list_->width(), height));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        const WindowRecord* record = ListOf(list_);
        if (record != nullptr && record->accessibleSelected == index_) {
            state.selected = true;
            state.focused = list_->hasFocus();
        }
        return state;
    }

private:
    // Becomes null by itself when the widget is destroyed, which a registered row may outlive.
    QPointer<QWidget> list_;
    int index_;
};

// A window of the program's own classes: a list when it says it shows one.
class PaintedAccessible : public QAccessibleWidget {
public:
    explicit PaintedAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}
    QAccessible::Role role() const override {
        return ListOf(widget()) != nullptr ? QAccessible::List : QAccessibleWidget::role();
    }
    int childCount() const override {
        const WindowRecord* record = ListOf(widget());
        return record != nullptr ? static_cast<int>(record->accessibleRows.size()) : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        const WindowRecord* record = ListOf(widget());
        if (record == nullptr) return QAccessibleWidget::child(index);
        if (index < 0 || index >= childCount()) return nullptr;
        return Row(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (ListOf(widget()) == nullptr) return QAccessibleWidget::indexOfChild(child);
        // Comparing pointers works because Row gives the same registered object for an index on
        // each call.
        for (int i = 0; i < childCount(); ++i)
            if (Row(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        const WindowRecord* record = ListOf(widget());
        // A selection past the last row passes this test, and child() then gives null.
        if (record == nullptr || record->accessibleSelected < 0 || !widget()->hasFocus()) return nullptr;
        return child(record->accessibleSelected);
    }

private:
    // The rows' interfaces live in Qt's cache; the list keeps their ids.
    QAccessibleInterface* Row(int index) const {
        WindowRecord* record = FindWindowRecord(HandleOfWidget(widget()));
        if (record == nullptr) return nullptr;
        auto at = static_cast<std::size_t>(index);
        // Ids are stored by row index, so gaps are not allowed: asking for row 4 with one id
        // present makes rows 1 to 4.
        while (record->accessibleRowIds.size() <= at) {
            auto* row = new RowAccessible(widget(), static_cast<int>(record->accessibleRowIds.size()));
            record->accessibleRowIds.push_back(QAccessible::registerAccessibleInterface(row));
        }
        return QAccessible::accessibleInterface(record->accessibleRowIds[at]);
    }
};

}  // namespace

QAccessibleInterface* PaintedWindowAccessible(const QString&, QObject* object) {
    auto* surface = dynamic_cast<SurfaceWidget*>(object);
    // Null for other objects lets Qt go on to its other factories.
    return surface != nullptr ? new PaintedAccessible(surface) : nullptr;
}

void ForgetAccessibleRows(WindowRecord& record) {
    for (unsigned id : record.accessibleRowIds) QAccessible::deleteAccessibleInterface(id);
    record.accessibleRowIds.clear();
}

}  // namespace detail

using namespace detail;

bool SetAccessibleName(WindowHandle window, std::string_view name) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) return false;
    QWidget* widget = record->kind == WindowKind::Painted ? record->client.data() : record->widget.data();
    if (widget == nullptr) return false;
    widget->setAccessibleName(FromCp932(name));
    return true;
}

bool SetAccessibleList(WindowHandle window, const std::vector<std::string>& rows, int selected, int rowHeight) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->kind != WindowKind::Painted || !record->client) return false;
    std::vector<QString> shown;
    shown.reserve(rows.size());
    for (const std::string& row : rows) shown.push_back(FromCp932(row).trimmed());
    // Compared before the old rows are overwritten, and after trimming, so a difference in the
    // padding alone does not count as a change.
    const bool changed = shown != record->accessibleRows;
    const bool moved = selected != record->accessibleSelected;
    record->accessibleList = true;
    record->accessibleRows = std::move(shown);
    record->accessibleSelected = selected;
    record->accessibleRowHeight = rowHeight;
    // The record is filled even when nothing is listening, so assistive technology started later
    // finds the present rows.
    if (!QAccessible::isActive()) return true;
    QWidget* list = record->client;
    if (changed) {
        QAccessibleEvent event(list, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // New rows under an unmoved selection count too: index 2 may now be another item, and the user
    // has to hear it.
    if ((changed || moved) && selected >= 0 && list->hasFocus()) {
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(selected);
        QAccessible::updateAccessibility(&focus);
        QAccessibleEvent selection(list, QAccessible::Selection);
        selection.setChild(selected);
        QAccessible::updateAccessibility(&selection);
    }
    return true;
}

}  // namespace karuno::platform
