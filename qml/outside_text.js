.pragma library

// Texts that come from outside the program (tool output, files, the settings)
// may hold any character. Drawn on a row of the window, each shows on one
// line as it stands: control characters, the line and paragraph separators
// among them, and the bidirectional controls that would redraw the rest of
// the line in another order show as blanks.
function oneLine(text) {
    return text.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, " ")
}
