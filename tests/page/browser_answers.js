// Made by make_browser_answers.sh: how Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.0.0 Safari/537.36
// answers the cases of browser_cases.js. Do not edit; make it again.
this.BROWSER_ANSWERS = {
 "selectors": {
  "div": [
   -1,
   0,
   10
  ],
  "DIV": [
   -1,
   0,
   10
  ],
  "li": [
   2,
   3,
   4
  ],
  ".item": [
   2,
   3,
   4
  ],
  ".item.on": [
   2
  ],
  "#menu": [
   0
  ],
  "#b2": [
   3
  ],
  "#menu .item": [
   2,
   3,
   4
  ],
  "#menu > .item": [],
  "ul > li": [
   2,
   3,
   4
  ],
  "div > ul > li": [
   2,
   3,
   4
  ],
  "li:first-child": [
   2
  ],
  "li:last-child": [
   4
  ],
  "li:not(.on)": [
   3,
   4
  ],
  ".item:not(#b2)": [
   2,
   4
  ],
  "[data-k]": [
   3,
   4
  ],
  "[data-k=v1]": [
   3
  ],
  "[data-k='v1']": [
   3
  ],
  "[data-k=\"v 2\"]": [
   4
  ],
  "button[disabled]": [
   5
  ],
  "p, .item": [
   2,
   3,
   4,
   8,
   13
  ],
  "section p span": [
   9
  ],
  "section > p > span": [
   9
  ],
  "div.row > span:first-child": [
   11
  ],
  "[type=text]": [
   6
  ],
  "input[type=\"text\"]": [
   6
  ],
  "span::before": [],
  "#menu *": [
   1,
   2,
   3,
   4,
   5,
   6
  ],
  "section :not(span)": [
   8,
   10
  ],
  ".menu.open li.item": [
   2,
   3,
   4
  ],
  "p.note": [
   13
  ],
  "nothing": [],
  "section>div>span": [
   11,
   12
  ]
 },
 "parse": {
  "<p>a<br>b<img src=\"x.png\">c</p>": [
   [
    "p",
    "",
    [],
    [
     "#a",
     [
      "br",
      "",
      [],
      []
     ],
     "#b",
     [
      "img",
      "",
      [
       [
        "src",
        "x.png"
       ]
      ],
      []
     ],
     "#c"
    ]
   ]
  ],
  "<style>a > b { content: \"&amp;\" }</style>": [
   [
    "style",
    "",
    [],
    [
     "#a > b { content: \"&amp;\" }"
    ]
   ]
  ],
  "<script>if (a < b && c) { d = '</p>'; }</script>": [
   [
    "script",
    "",
    [],
    [
     "#if (a < b && c) { d = '</p>'; }"
    ]
   ]
  ],
  "a &amp; b &lt; c &gt; d &quot; &apos; &nbsp;&middot;&times;&hellip;&mdash;&ndash;": [
   "#a & b < c > d \" ' \u00a0\u00b7\u00d7\u2026\u2014\u2013"
  ],
  "&rarr;&larr;&uarr;&darr;&copy;&deg;&bull;&rsquo;&lsquo;&rdquo;&ldquo;": [
   "#\u2192\u2190\u2191\u2193\u00a9\u00b0\u2022\u2019\u2018\u201d\u201c"
  ],
  "&#x41;&#65;&#X42;&#x1F600;": [
   "#AAB\ud83d\ude00"
  ],
  "far &#x110000; away": [
   "#far \ufffd away"
  ],
  "<!-- a comment -->x<!-- another -->y": [
   "#xy"
  ],
  "<input type=text value='a \"q\"' disabled data-x-y=\"1\">": [
   [
    "input",
    "",
    [
     [
      "data-x-y",
      "1"
     ],
     [
      "disabled",
      ""
     ],
     [
      "type",
      "text"
     ],
     [
      "value",
      "a \"q\""
     ]
    ],
    []
   ]
  ],
  "<div class=\"  a   b \">c</div>": [
   [
    "div",
    "a b",
    [],
    [
     "#c"
    ]
   ]
  ],
  "<a title=\"x &lt; y &amp; z\">t</a>": [
   [
    "a",
    "",
    [
     [
      "title",
      "x < y & z"
     ]
    ],
    [
     "#t"
    ]
   ]
  ],
  "<ul><li>1</li><li>2</li></ul>": [
   [
    "ul",
    "",
    [],
    [
     [
      "li",
      "",
      [],
      [
       "#1"
      ]
     ],
     [
      "li",
      "",
      [],
      [
       "#2"
      ]
     ]
    ]
   ]
  ],
  "<span>a</b>b</span>": [
   [
    "span",
    "",
    [],
    [
     "#ab"
    ]
   ]
  ],
  "1 < 2 and 3 > 2": [
   "#1 < 2 and 3 > 2"
  ],
  "<canvas width=\"10\" height=\"5\"></canvas>": [
   [
    "canvas",
    "",
    [
     [
      "height",
      "5"
     ],
     [
      "width",
      "10"
     ]
    ],
    []
   ]
  ],
  "<br/>after": [
   [
    "br",
    "",
    [],
    []
   ],
   "#after"
  ],
  "<p>unknown &zz; stays</p>": [
   [
    "p",
    "",
    [],
    [
     "#unknown &zz; stays"
    ]
   ]
  ],
  "<div><p>one</p><p>two</div>three": [
   [
    "div",
    "",
    [],
    [
     [
      "p",
      "",
      [],
      [
       "#one"
      ]
     ],
     [
      "p",
      "",
      [],
      [
       "#two"
      ]
     ]
    ]
   ],
   "#three"
  ],
  "<script>x < y</SCRIPT >after": [
   [
    "script",
    "",
    [],
    [
     "#x < y"
    ]
   ],
   "#after"
  ],
  "<textarea></textarea>z<style></style>": [
   [
    "textarea",
    "",
    [],
    []
   ],
   "#z",
   [
    "style",
    "",
    [],
    []
   ]
  ],
  "<img src=\"a.png\" alt=\"x &amp; y &#x263A;\"><p data-a-b=\"1\" DATA-C=\"2\" Title=T>q</p>": [
   [
    "img",
    "",
    [
     [
      "alt",
      "x & y \u263a"
     ],
     [
      "src",
      "a.png"
     ]
    ],
    []
   ],
   [
    "p",
    "",
    [
     [
      "data-a-b",
      "1"
     ],
     [
      "data-c",
      "2"
     ],
     [
      "title",
      "T"
     ]
    ],
    [
     "#q"
    ]
   ]
  ],
  "<p>a<!--x-->b<!---->c</p>": [
   [
    "p",
    "",
    [],
    [
     "#abc"
    ]
   ]
  ]
 },
 "serialise": {
  "<p>a<br>b<img src=\"x.png\">c</p>": "<p>a<br>b<img src=\"x.png\">c</p>",
  "1 &lt; 2 &amp; 3 &gt; 2": "1 &lt; 2 &amp; 3 &gt; 2",
  "<a href=\"x?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">t</a>": "<a href=\"x?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">t</a>",
  "<div class=\"a b\" id=\"m\" data-x-y=\"1\">x</div>": "<div class=\"a b\" id=\"m\" data-x-y=\"1\">x</div>",
  "<ul><li>1</li><li>2</li></ul><hr><input type=\"text\">": "<ul><li>1</li><li>2</li></ul><hr><input type=\"text\">",
  "<span>a &amp; b</span>": "<span>a &amp; b</span>"
 },
 "canvas": {
  "<canvas width=\"320\" height=\"180\"></canvas>": [
   320,
   180,
   300,
   180
  ],
  "<canvas width=\" 12px\" height=\"+7\"></canvas>": [
   12,
   7,
   300,
   7
  ],
  "<canvas width=\"abc\" height=\"-5\"></canvas>": [
   300,
   150,
   300,
   150
  ],
  "<CANVAS WIDTH=64></CANVAS>": [
   64,
   150,
   300,
   150
  ]
 },
 "atob": {
  "SGVsbG8=": "Hello",
  " SGVs\nbG8= ": "Hello",
  "SGVsbG8": "Hello",
  "YQ==": "a",
  "YQ": "a",
  "YWI=": "ab",
  "////": "\u00ff\u00ff\u00ff",
  "AAAA": "\u0000\u0000\u0000",
  "": "",
  "YQ=": {
   "threw": true
  },
  "a=b=": {
   "threw": true
  },
  "S GV\tsbG8=": "Hello",
  "SGVsbG8==": {
   "threw": true
  },
  "*abc": {
   "threw": true
  },
  "YWJj\f": "abc"
 },
 "btoa": {
  "": "",
  "a": "YQ==",
  "ab": "YWI=",
  "abc": "YWJj",
  "Hello": "SGVsbG8=",
  "\u00ff\u00fe\u0000": "//4A",
  "\u00e9": "6Q==",
  "\u20ac": {
   "threw": true
  }
 }
};
