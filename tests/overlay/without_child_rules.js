// Runs incremental_test.js on a sheet without first- and last-child rules.
this.WITHOUT_CHILD_RULES = true;
