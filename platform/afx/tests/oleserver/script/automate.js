// The OLE test server driven by the platform's script host: late binding
// by name only, as a script client sees the program's objects.
var failures = 0;
function check(what, got, want) {
    if (got !== want) {
        WScript.Echo("FAIL " + what + ": got " + got + ", want " + want);
        failures++;
    }
}
var o = new ActiveXObject("Quire.OleTest.Auto");
check("initial name", o.Name, "unnamed");
o.Name = "scripted";
check("name", o.Name, "scripted");
o.Count = 40;
check("count", o.Count, 40);
check("concat", o.Concat("ab", "cd"), "abcd");
check("negate", o.Negate(false), true);
check("visible windows", o.VisibleWindows(), 0);
var threw = false;
try { o.Fail(); } catch (e) { threw = true; check("error text", e.description, "the member failed on purpose"); }
check("fail throws", threw, true);
// Let go before leaving: the program ends with its last object (a client
// that just exits is never noticed by this platform's COM).
o = null;
CollectGarbage();
if (failures == 0) WScript.Echo("1 passed, 0 failed");
WScript.Quit(failures);
