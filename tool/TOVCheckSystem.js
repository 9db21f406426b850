// TOVCheckSystem.js: the environment section of TOVCheckSystem.bat, run by
// it through cscript. It lists cmd's own SET output with each value masked
// by the library's rule: the whole value when the name marks a secret, and
// the password of every URL ("scheme://user:password@") in any value. A value
// that spans lines is written with each further line beginning with "    | ",
// so that it cannot read like another variable. No value ever reaches a
// command line. Exit code 0 when the environment was listed, 1 when not.

var fso = new ActiveXObject("Scripting.FileSystemObject");
var shell = new ActiveXObject("WScript.Shell");
var environment = shell.Environment("PROCESS");

function notListed(why) {
    WScript.Echo("(the environment is not listed: " + why + ")");
    WScript.Quit(1);
}

function isSecretName(name) {
    var upper = name.toUpperCase();
    if (upper == "PWD" || upper == "OLDPWD")
        return false;
    return /PASS|PWD|TOKEN|SECRET|KEY|AUTH|CREDENTIAL|COOKIE|SESSION/.test(upper) || /_PAT$/.test(upper) ||
           upper == "PAT";
}

// The password of each "scheme://user:password@": up to the last "@" before
// a "/" or a blank ends the authority.
var urlPassword = /([A-Za-z0-9+.\-]+:\/\/[^:\/@ \t\n\r\f\v]*:)[^\/ \t\n\r\f\v]*@/g;

function masked(name, value) {
    if (isSecretName(name))
        return value == "" ? "" : "********";
    return value.replace(urlPassword, "$1********@");
}

function write(name, value) {
    var lines = masked(name, value).split("\n");
    WScript.Echo(name + "=" + lines[0]);
    for (var i = 1; i < lines.length; i++)
        WScript.Echo("    | " + lines[i]);
}

// SET runs in a cmd of its own, its output into a file of the system's
// temporary folder, in UTF-16 (/u): no character is lost, and a line end
// (CR LF) differs from a line feed inside a value. Both folders come from
// the system and are checked before they are put on a command line.
var plainFolder = /^[A-Za-z]:\\[^"%!^&|<>]*$/;
var systemFolder = String(fso.GetSpecialFolder(1));
var tempFolder = String(fso.GetSpecialFolder(2));
if (!plainFolder.test(systemFolder) || !plainFolder.test(tempFolder))
    notListed("the system or temporary folder has a name that is unsafe on a command line");
var listing = fso.BuildPath(tempFolder, fso.GetTempName());
var command = '"' + fso.BuildPath(systemFolder, "cmd.exe") + '" /d /u /c set > "' + listing + '"';
var text = null;
try {
    if (shell.Run(command, 0, true) == 0 && fso.FileExists(listing))
        text = fso.OpenTextFile(listing, 1, false, -1).ReadAll();
} catch (e) {
    text = null;
}
try {
    if (fso.FileExists(listing))
        fso.DeleteFile(listing);
} catch (e) {
}
if (text === null)
    notListed("cmd's SET output could not be read");

// Each entry is NAME=VALUE and a line end; the value is taken whole from the
// environment, so that a value holding line ends is one entry. Text that is
// no entry of a defined variable is written as it stands, masked all the
// same.
var at = 0;
while (at < text.length) {
    var end = text.indexOf("\r\n", at);
    if (end < 0)
        end = text.length;
    var equals = text.indexOf("=", at);
    var next = end + 2;
    if (equals > at && equals < end) {
        var name = text.substring(at, equals);
        var value = String(environment(name));
        var after = equals + 1 + value.length;
        if (value != "" && text.substring(equals + 1, after) == value &&
            (after == text.length || text.substring(after, after + 2) == "\r\n")) {
            write(name, value);
            at = after + 2;
            continue;
        }
        write(name, text.substring(equals + 1, end));
    } else if (end > at) {
        WScript.Echo("    | " + masked("", text.substring(at, end)));
    }
    at = next;
}
WScript.Quit(0);
