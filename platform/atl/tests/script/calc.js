// The test server driven by the platform's script host: created by
// ProgID, called by name through IDispatch, failing with its error text.
var failures = 0;
function check(what, got, expected) {
    if (got !== expected) {
        WScript.Echo("FAIL " + what + ": " + got + " instead of " + expected);
        failures++;
    }
}

var calc = new ActiveXObject("QuireAtlTest.Calc");
check("Add", calc.Add(40, 2), 42);
check("Add of strings", calc.Add("20", "3"), 23);
check("Concat", calc.Concat("by ", "script"), "by script");
calc.Total = 17;
check("Total", calc.Total, 17);
check("Colour", calc.Colour, 0x336699);
check("Describe", calc.Describe(2.5), "2.5");

try {
    calc.Divide(1, 0);
    check("Divide by zero raised", false, true);
} catch (e) {
    check("error text", e.description, "Division by zero");
    check("error code", e.number >>> 0, 0x80070057);
}
try {
    calc.Range(-1);
    check("negative Range raised", false, true);
} catch (e) {
    check("error text", e.description, "A range cannot have a negative length");
}
try {
    calc.Multiply(2, 3);
    check("unknown method raised", false, true);
} catch (e) {
    check("unknown method", e.number >>> 0 != 0, true);
}

WScript.Echo(failures ? failures + " failed" : "all passed");
WScript.Quit(failures ? 1 : 0);
