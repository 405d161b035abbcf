// Resources of the class-library test plug-in, ClassLibTestTool.qxm.
#ifndef QUIRE_CLASSLIBTESTTOOL_H
#define QUIRE_CLASSLIBTESTTOOL_H

#define TESTTOOL_STRING 7001   // a string of the plug-in's own resources

#endif // QUIRE_CLASSLIBTESTTOOL_H
