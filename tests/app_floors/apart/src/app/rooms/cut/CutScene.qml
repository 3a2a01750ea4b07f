import QtQuick

CutPage {
    notes: Component { NoteLine {} }
}
