import QtQuick
import Zuvevivezid.Design

// Text in the interface's font.
Text {
    font.family: WD.fontFamily
    font.pixelSize: 13
    color: WD.palette.text
    textFormat: Text.PlainText
    // What a person reads, a screen reader reads.
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat === Text.PlainText ? text : plainText(text)

    // Styled text without its markup: a screen reader would read the tags out.
    function plainText(styled) {
        return styled.replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "").replace(/&lt;/g, "<").replace(/&gt;/g, ">")
            .replace(/&quot;/g, "\"").replace(/&#39;/g, "'").replace(/&amp;/g, "&")
    }
}
