import QtQuick

Text {}
