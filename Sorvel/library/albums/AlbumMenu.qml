pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.Shell
import Sorvel.Library

// The menu of one album: favourite, play next, play later, instant mix and add to a collection; the
// album page's menu adds the download entry first, "Go to album artist" and "Group by Movement". It
// reads its state as it opens (see AlbumMenuModel); set albumId, then call popup() or open().
Menu {
    id: menu
    required property IconTable icons
    /// What the menu shows and does (PageModels.albumMenu).
    required property AlbumMenuModel model
    property string albumId
    /// The album page's entries.
    property bool showDownload: false
    property bool showGoToArtist: false
    property bool showGrouping: false
    property bool grouping: false

    signal goToArtistRequested()
    signal groupingToggled(bool group)

    Binding { target: menu.model; property: "albumId"; value: menu.albumId }

    onAboutToShow: {
        menu.model.prepare()
        // With collection management the entry is a submenu of the collections, else a plain item.
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.subMenu === collectionsMenu) {
                item.visible = menu.model.collectionManagement
                item.height = menu.model.collectionManagement ? item.implicitHeight : 0
            }
        }
    }

    MenuItem {
        objectName: "albumMenuDownload"
        text: menu.model.markedForDownload ? qsTr("Remove download") : qsTr("Download")
        icon.name: menu.icons.name(menu.model.markedForDownload ? "xmark" : "arrow.down.circle.dotted")
        visible: menu.showDownload
        height: visible ? implicitHeight : 0
        onTriggered: menu.model.toggleDownload()
    }
    MenuItem {
        objectName: "albumMenuFavorite"
        text: menu.model.favorite ? qsTr("Remove as favorite") : qsTr("Mark as favorite")
        icon.name: menu.icons.name(menu.model.favorite ? "heart.fill" : "heart")
        onTriggered: menu.model.toggleFavorite()
    }
    MenuSeparator {
        visible: menu.showGoToArtist
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "albumMenuGoToArtist"
        text: qsTr("Go to album artist")
        visible: menu.showGoToArtist
        height: visible ? implicitHeight : 0
        onTriggered: menu.goToArtistRequested()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "albumMenuPlayNext"
        text: qsTr("Play next")
        icon.name: menu.icons.name("text.line.first.and.arrowtriangle.forward")
        enabled: menu.model.canQueue
        onTriggered: menu.model.playNext()
    }
    MenuItem {
        objectName: "albumMenuPlayLater"
        text: qsTr("Play later")
        icon.name: menu.icons.name("text.line.last.and.arrowtriangle.forward")
        enabled: menu.model.canQueue
        onTriggered: menu.model.playLater()
    }
    MenuItem {
        objectName: "albumMenuInstantMix"
        text: qsTr("Instant mix")
        icon.name: menu.icons.name("dot.radiowaves.left.and.right")
        onTriggered: menu.model.instantMix()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "albumMenuAddToCollection"
        text: qsTr("Add to collection…")
        visible: !menu.model.collectionManagement
        height: visible ? implicitHeight : 0
        onTriggered: menu.model.refuseCollectionManagement()
    }
    Menu {
        id: collectionsMenu
        objectName: "albumMenuCollections"
        title: qsTr("Add to collection…")

        Instantiator {
            model: menu.model.collections
            delegate: MenuItem {
                id: collectionItem
                required property var modelData
                text: modelData.name
                // The collection's name is text, never markup (the style's label would read tags).
                contentItem: Label {
                    text: collectionItem.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: menu.model.addToCollection(modelData.id)
            }
            onObjectAdded: (index, object) => collectionsMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => collectionsMenu.removeItem(object)
        }
    }
    MenuSeparator {
        visible: menu.showGrouping
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "albumMenuGroupByMovement"
        text: qsTr("Group by Movement")
        checkable: true
        checked: menu.grouping
        visible: menu.showGrouping
        height: visible ? implicitHeight : 0
        onTriggered: menu.groupingToggled(checked)
    }
}
