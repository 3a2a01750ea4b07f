import QtQuick

Column {
    SharedLine {}
    NoteLine { text: "a piece that climbs" }
}
